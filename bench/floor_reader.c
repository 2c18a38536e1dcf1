/* The cheapest possible reader of the meter's line, the floor of bench/floor_cost.sh: it sets
 * the device raw at 2400 baud 8N1 and does a blocking read() per byte, one wake-up each, and
 * nothing else with what it reads. It ends after SECONDS, or when the far end goes away, and
 * prints the bytes it read.
 * Usage: floor_reader DEVICE SECONDS */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static volatile sig_atomic_t done = 0;

static void stop(int signal_number) {
    (void)signal_number;
    done = 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: floor_reader DEVICE SECONDS\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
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
    action.sa_handler = stop; /* no SA_RESTART: the alarm ends the blocked read() */
    sigaction(SIGALRM, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    alarm((unsigned)atoi(argv[2]));

    long long bytes = 0;
    unsigned char byte;
    while (!done && read(fd, &byte, 1) == 1) {
        ++bytes;
    }
    printf("%lld\n", bytes);
    return 0;
}
