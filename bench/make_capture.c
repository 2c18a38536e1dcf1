/* Writes FRAMES meter frames to standard output, as a capture of the line would hold them:
 * every voltage marker (4, 3 and 2 decimals) and current range (2, 3 and 4 decimals), digits
 * from a fixed pseudo-random sequence, and now and then a stray byte or a frame with a digit
 * byte above 9 (line noise). For bench/floor_cost.sh.
 * Usage: make_capture FRAMES > capture.bin */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: make_capture FRAMES\n", stderr);
        return 2;
    }
    const long frames = atol(argv[1]);
    const unsigned char ranges[3] = {32, 16, 0};
    unsigned long state = 1;
    for (long f = 0; f < frames; ++f) {
        unsigned char frame[14] = {(unsigned char)(160 + f % 3), 7, 0, ranges[(f / 3) % 3]};
        for (int i = 4; i < 14; ++i) {
            state = state * 1103515245UL + 12345UL;
            frame[i] = (unsigned char)((state >> 16) % 10);
        }
        if (f % 97 == 0) {
            frame[9] = 12; /* noise: dropped by every decoder */
        }
        fwrite(frame, 1, sizeof frame, stdout);
        if (f % 61 == 0) {
            fputc(0x33, stdout); /* a stray byte between frames */
        }
    }
    return 0;
}
