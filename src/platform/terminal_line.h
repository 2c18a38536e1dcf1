#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pemvora::platform {

// Sets the open terminal `fd` raw at `baudRate` (one of the standard rates), 8 data bits, no
// parity, 1 stop bit, no flow control, receiver on, modem lines ignored; a read returns as soon
// as one byte is there. Returns the empty text, or why the line refused.
std::string setRawLine(int fd, int baudRate);

// A pseudo-terminal: the program holds the far (master) end and writes what a meter would send;
// a reader opens slavePath() as it would open a serial device. The slave's line is set raw, so
// no byte is echoed or translated, and this end keeps it open, so the line stays up while
// readers come and go.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Returns the empty text on success, else why it failed.
    std::string open();

    // Closes both ends this side holds; a reader then sees the device go away. Harmless twice.
    void close();

    [[nodiscard]] bool isOpen() const { return master_ >= 0; }
    [[nodiscard]] const std::string& slavePath() const { return slavePath_; }
    // The descriptor of the slave end this side keeps open; -1 while closed.
    [[nodiscard]] int slaveDescriptor() const { return slave_; }

    // Writes without waiting; bytes that do not fit because nobody reads are dropped, as they
    // would be on a wire. Returns how many were taken.
    std::size_t write(std::span<const std::uint8_t> bytes);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace pemvora::platform
