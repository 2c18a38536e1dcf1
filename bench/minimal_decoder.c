/* The decoder of a capture of the meter's line with the least work that prints the same lines as
 * `pemvora decode`: the strongest yardstick of bench/floor_cost.sh's decoding row. The capture
 * is read in large blocks, each byte is one step of a small state machine, and a line is built
 * by hand in an output block only when a frame decodes.
 * Usage: minimal_decoder FILE > readings.txt */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "meter_texts.h"

static unsigned char in[1 << 20];
static char out[1 << 20];

static int writeAll(const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, length);
        if (n <= 0) {
            return -1;
        }
        bytes += n;
        length -= (size_t)n;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: minimal_decoder FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    struct MeterFrames meter = {0};
    size_t used = 0;
    ssize_t n;
    while ((n = read(fd, in, sizeof in)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (meterTake(&meter, in[i])) {
                used += meterLine(&meter, out + used);
                if (used > sizeof out - 64) {
                    if (writeAll(out, used) != 0) {
                        return 1;
                    }
                    used = 0;
                }
            }
        }
    }
    if (n < 0 || writeAll(out, used) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
