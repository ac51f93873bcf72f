// The program's icon as pixels, made at build time from packaging/serial-monitor.svg, the one
// source of the icon, in each size that window managers and task switchers ask for.
#pragma once

struct IconImage {
    int size;                   // width and height in pixels
    const unsigned char* rgba;  // size * size pixels, rows from the top, red, green, blue, alpha
};

// From the smallest size to the largest.
extern const IconImage kWindowIconImages[];
extern const int kWindowIconImageCount;
