// Resource ids of orvik.rc; the .rc includes this file too, so plain macros.
#pragma once

// The pictures, compiled in as the generator's PNG files (RCDATA). Each is
// drawn at 1x, 1.5x and 2x: the 1x one has the picture's id, the others
// follow it IDR_SCALE_STEP and twice that higher (LoadScaledPicture).
#define IDR_SCALE_STEP 100
#define IDR_FLAG_DE 101
#define IDR_FLAG_UK 102
#define IDR_BADGE_SOCIAL 103
#define IDR_BADGE_BLOG 104
#define IDR_FOLDER 105
#define IDR_FLAG_DE_150 201
#define IDR_FLAG_UK_150 202
#define IDR_BADGE_SOCIAL_150 203
#define IDR_BADGE_BLOG_150 204
#define IDR_FOLDER_150 205
#define IDR_FLAG_DE_200 301
#define IDR_FLAG_UK_200 302
#define IDR_BADGE_SOCIAL_200 303
#define IDR_BADGE_BLOG_200 304
#define IDR_FOLDER_200 305
