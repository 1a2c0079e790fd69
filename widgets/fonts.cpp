#include "widgets/fonts.h"
