// Resource ids of orvik.rc; the .rc includes this file too, so plain macros.
#pragma once

// The pictures, compiled in as the generator's PNG files (RCDATA).
#define IDR_FLAG_DE 101
#define IDR_FLAG_UK 102
#define IDR_BADGE_SOCIAL 103
#define IDR_BADGE_BLOG 104
#define IDR_FOLDER 105
