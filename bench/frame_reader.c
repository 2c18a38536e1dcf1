/* The cheapest reader of the meter's line that does the logger's job, the strongest yardstick of
 * bench/floor_cost.sh's logger row: it sets the device raw at 2400 baud 8N1 and lets the line
 * wake it once a frame (VMIN set to the bytes the frame still lacks, one blocking read() for
 * them), decodes each frame, and once a second appends the four texts of the latest readings
 * (voltage, current, power, resistance) as one line to FILE, opened and closed each time as the
 * daily log is. It ends at SIGTERM, or when the far end goes away, and prints the frames it read.
 * Usage: frame_reader DEVICE FILE */
#define _DEFAULT_SOURCE /* cfmakeraw, O_CLOEXEC */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "meter_texts.h"

static volatile sig_atomic_t done = 0;

static void stop(int signal_number) {
    (void)signal_number;
    done = 1;
}

/* Lets the line wake the reader once `bytes` have arrived. */
static void awaitBytes(int fd, struct termios* line, int bytes) {
    if (line->c_cc[VMIN] != (cc_t)bytes) {
        line->c_cc[VMIN] = (cc_t)bytes;
        tcsetattr(fd, TCSANOW, line);
    }
}

static void appendLine(const char* path, const struct MeterFrames* meter) {
    char text[64];
    const size_t length = meterLine(meter, text);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, text, length);
        close(fd);
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: frame_reader DEVICE FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    struct termios line;
    if (tcgetattr(fd, &line) != 0) {
        perror("tcgetattr");
        return 1;
    }
    cfmakeraw(&line);
    line.c_cflag |= CS8 | CREAD | CLOCAL;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    cfsetispeed(&line, B2400);
    cfsetospeed(&line, B2400);
    tcsetattr(fd, TCSANOW, &line);

    struct sigaction action = {0};
    action.sa_handler = stop; /* no SA_RESTART: the signal ends the blocked read() */
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    struct MeterFrames meter = {0};
    long long frames = 0;
    time_t written = time(NULL);
    unsigned char bytes[kMeterFrameLength];
    while (!done) {
        awaitBytes(fd, &line, meterBytesToFrameEnd(&meter));
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            frames += meterTake(&meter, bytes[i]);
        }
        const time_t now = time(NULL);
        if (now != written) {
            written = now;
            appendLine(argv[2], &meter);
        }
    }
    printf("%lld\n", frames);
    return 0;
}
