#pragma once

// 1 when bin\lvboot.exe exists and bin\build.txt carries the stamp of the
// current release_version; else 0. Changes nothing, logs nothing.
int build_is_current();
