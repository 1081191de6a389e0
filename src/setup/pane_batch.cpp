#include "setup/pane_batch.h"
#include "setup/line_protocol.h"
#include <wchar.h>

void pane_batch_begin(pane_batch* batch, size_t pane_length)
{
    batch->text[0] = L'\0';
    batch->length = 0;
    batch->pane_length = pane_length;
    batch->cut = 0;
    batch->replace = 0;
    batch->open = 1;
}

// Drops the older half of the waiting text, at a line boundary; from then on
// the batch replaces the pane's text.
static void drop_older_lines(pane_batch* batch)
{
    size_t from = batch->length / 2;
    while (from < batch->length && batch->text[from - 1] != L'\n')
        ++from;
    batch->length -= from;
    wmemmove(batch->text, batch->text + from, batch->length + 1);
    batch->replace = 1;
    batch->cut = 0;
}

void pane_batch_add(pane_batch* batch, const wchar_t* line)
{
    size_t n = wcsnlen(line, protocol_text_chars - 1);
    if (batch->length + n + 2 >= pane_batch_chars)
        drop_older_lines(batch);
    if (!batch->replace) {
        size_t remove = pane_chars_to_remove(batch->pane_length);
        if (remove > 0) {
            // The rule cuts what the pane already holds; a second cut, or one
            // reaching into the waiting lines, means the pane's old text is
            // gone anyway.
            size_t already_in_pane = batch->pane_length - batch->length;
            if (batch->cut > 0 || remove > already_in_pane) {
                batch->replace = 1;
                batch->cut = 0;
            } else {
                batch->cut = remove;
                batch->pane_length -= remove;
            }
        }
    }
    wmemcpy(batch->text + batch->length, line, n);
    batch->length += n;
    batch->text[batch->length++] = L'\r';
    batch->text[batch->length++] = L'\n';
    batch->text[batch->length] = L'\0';
    batch->pane_length += n + 2;
    if (batch->replace)
        batch->pane_length = batch->length;
}
