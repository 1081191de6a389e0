/* The ids of every text a player reads, for the C++ sources and the string
   tables in res/lang (one file per language). Numbers from 1 up without
   gaps: the launcher loads IDS_FIRST to IDS_LAST. A new text takes the next
   number and moves IDS_LAST; every language file then needs it too: the
   launcher would show it in English, and tests/string_table_check.py names
   each file that lacks it. */
#ifndef LV_TEXT_IDS_H
#define LV_TEXT_IDS_H

/* The launcher window */
#define IDS_WINDOW_TITLE 1            /* %ls product name, %ls release version */
#define IDS_INTRO 2                   /* %ls release version */
#define IDS_CHOOSE_BUTTON 3
#define IDS_OPEN_LOGS_BUTTON 4
#define IDS_CLOSE_BUTTON 5
#define IDS_CANCEL_BUTTON 6
#define IDS_STATUS_CHECKING 7
#define IDS_STATUS_READY 8
#define IDS_STATUS_READY_STARTING 9
#define IDS_STATUS_CHOOSE_IMAGE 10
#define IDS_STATUS_STOPPED 11
#define IDS_CLOSE_QUESTION 12
#define IDS_DIALOG_TITLE 13
#define IDS_FILTER_ISO 14
#define IDS_FILTER_ALL 15
#define IDS_NAME_PROGRESS 16          /* accessible name of the progress bar */
#define IDS_NAME_OUTPUT 17            /* accessible name of the output pane */
#define IDS_SESSION_END_REASON 18

/* A setup run that failed */
#define IDS_SETUP_FAILED 19           /* %ls reason, %ls folder */
#define IDS_BUILD_STOPPED 20
#define IDS_PARTS_MISSING 21          /* %ls path */
#define IDS_SETUP_PATH_TOO_LONG 22
#define IDS_PIPE_FAILED 23            /* %lu Windows error */
#define IDS_PYTHON_NOT_STARTED 24     /* %lu Windows error */
#define IDS_SETUP_OUT_OF_MEMORY 25
#define IDS_SETUP_OUTPUT_UNREADABLE 26 /* %lu Windows error */

/* The folder and the start */
#define IDS_FOLDER_NOT_PLAIN 27       /* %ls folder */
#define IDS_FOLDER_TOO_LONG 28        /* %ls folder */
#define IDS_FOLDER_NOT_WRITABLE 29    /* %ls folder */
#define IDS_ENGINE_MISSING 30
#define IDS_IMAGE_PATH_TOO_LONG 31
#define IDS_ALREADY_RUNNING 32
#define IDS_ELEVATED_IMAGE 33

/* The game */
#define IDS_GAME_NOT_STARTED 34       /* %lu Windows error */
#define IDS_GAME_STOPPED 35           /* %lx exit status, %ls reason, %ls folder */
#define IDS_NO_REASON 36
#define IDS_PLAY_LOG_NOT_WRITTEN 39

/* The launcher's own crash */
#define IDS_CRASH_WITH_DUMP 37        /* %ls folder */
#define IDS_CRASH_WITHOUT_DUMP 38     /* %ls folder */

#define IDS_FIRST 1
#define IDS_LAST 39

/* The texts that go through a printf-style formatter: the code takes them
   only with ui_format (lang/ui_text.h), which refuses an id not listed
   here, and tests/string_table_check.py reads this list. In these a percent
   sign is written %%; every other text is shown as it is (a button, the
   status, the close question, a text passed into another one), where %%
   would show as two signs. */
#define LV_FORMATTED_TEXTS(X) \
    X(IDS_WINDOW_TITLE) X(IDS_INTRO) \
    X(IDS_SETUP_FAILED) X(IDS_PARTS_MISSING) X(IDS_SETUP_PATH_TOO_LONG) X(IDS_PIPE_FAILED) \
    X(IDS_PYTHON_NOT_STARTED) X(IDS_SETUP_OUT_OF_MEMORY) X(IDS_SETUP_OUTPUT_UNREADABLE) \
    X(IDS_FOLDER_NOT_PLAIN) X(IDS_FOLDER_TOO_LONG) X(IDS_FOLDER_NOT_WRITABLE) \
    X(IDS_GAME_NOT_STARTED) X(IDS_GAME_STOPPED) \
    X(IDS_CRASH_WITH_DUMP) X(IDS_CRASH_WITHOUT_DUMP)

#endif
