/* A library's author may write C. That this compiles, with its layout assertions, is the test. */
#include "qel/comp_interface.h"
#include "qel/eq_interface.h"
#include "qel/media_interface.h"
