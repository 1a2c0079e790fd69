#include "widgets/picture_slider.h"
