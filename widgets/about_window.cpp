#include "widgets/about_window.h"
