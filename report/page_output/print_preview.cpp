#include "report/page_output/print_preview.h"
