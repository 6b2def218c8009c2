// vantorel.h: the whole framework in one include (no program of it: the setup program's own
// header, app/app.h, is not installed).
#pragma once
#include "core/core.h"
#include "display/display.h"
#include "files/files.h"
#include "input/input.h"
#include "menu/menu.h"
#include "sound/sound.h"
#include "startup/startup.h"
