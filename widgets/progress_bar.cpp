#include "widgets/progress_bar.h"
