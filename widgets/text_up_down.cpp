#include "widgets/text_up_down.h"
