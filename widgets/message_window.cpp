#include "widgets/message_window.h"
