#include "widgets/styled_button.h"
