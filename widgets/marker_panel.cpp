#include "widgets/marker_panel.h"
