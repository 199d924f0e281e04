#include <GraphicsDefs.h>

const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
