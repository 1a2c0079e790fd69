#include "report/page_output/preview_view.h"
