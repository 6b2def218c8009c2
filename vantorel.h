// vantorel.h: the whole framework in one include.
#pragma once
#include "app/app.h"
#include "core/core.h"
#include "display/display.h"
#include "files/files.h"
#include "input/input.h"
#include "menu/menu.h"
