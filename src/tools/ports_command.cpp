/*
 * Lists serial ports in two steps: it first gathers a record for each port, then prints the
 * records as an aligned table with notes or as one JSON object. Gathering goes through the port
 * numbers first and then adds the present ports that none of them reached. Both forms of output
 * ask the same function whether a port can be opened, so they agree on the answer. Where to look
 * is supplied by the caller as a function, called once the command line has been accepted.
 */
#include "tools/ports_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/command_line.h"
#include "platform/number_text.h"
#include "publish/json_text.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;

namespace {

constexpr const char* kUsage =
    "usage: pemvora ports [--json]\n"
    "\n"
    "Lists the serial ports as the monitor numbers them (the numbers of its port list, of\n"
    "'pemvora log --port N'): a COM<N> link beside the pemvora executable or in\n"
    "$XDG_RUNTIME_DIR/pemvora attaches port N by hand; otherwise N counts through the serial\n"
    "ports present, USB adapters first. For each: the device, whether a program holds it\n"
    "(its lock file), whether you may open it, and what stands behind it: the\n"
    "/dev/serial/by-id name and the USB vendor, product and maker where the kernel tells\n"
    "them. A present port that no number from 1 to 20 reaches is listed with '-'.\n"
    "\n"
    "  --json        one JSON object for scripts instead of the table\n";

// The usage text and the comment on ListedPort::number spell this range out and have to follow a
// change here.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;

// `path` is what the number resolved to, while `facts.device` is what stands at the end of it and
// may be empty, as for a link that leads nowhere.
struct ListedPort {
    std::optional<int> number;  // none: no number from 1 to 20 reaches it
    std::string path;           // what the number reaches: a COM<n> link or a device
    bool link = false;          // `path` is a COM<n> link
    platform::PortFacts facts;
};

// Numbered ports come first in rising order, then those without a number in the order of
// orderPresentPorts.
std::vector<ListedPort> listPorts(const PortsPlaces& places) {
    std::vector<ListedPort> ports;
    std::vector<std::string> reached;
    for (int number = kFirstPort; number <= kLastPort; ++number) {
        const std::string path = platform::resolvePort(number, places.search);
        // A number without a port does not end the search, as a later one may still have a port,
        // for example through a link made by hand.
        if (path.empty()) {
            continue;
        }
        // A link is known by its file name alone: the last part of the path has to equal the link
        // name for this very number.
        const bool link = std::filesystem::path(path).filename() == platform::portLinkName(number);
        ports.push_back({number, path, link, platform::portFacts(path, places.facts, places.here)});
        reached.push_back(path);
    }
    for (const std::string& path : platform::orderPresentPorts(places.search.presentPorts)) {
        // Paths are compared as text, in the form in which resolvePort returned them.
        if (std::find(reached.begin(), reached.end(), path) == reached.end()) {
            ports.push_back(
                {std::nullopt, path, false, platform::portFacts(path, places.facts, places.here)});
        }
    }
    return ports;
}

// Gives "pemvora (pid 812)", followed by " on benchpc" when the lock belongs to another machine. A
// lock that names no program or no host gets a general word instead, and a port not in use gives
// "-".
std::string holderText(const platform::PortFacts& facts) {
    if (!platform::inUse(facts)) {
        return "-";
    }
    // Reading the lock relies on inUse being true only for facts that carry one.
    const platform::SerialLock& lock = *facts.lock;
    std::string text = (lock.program.empty() ? "a program" : lock.program) + " (pid " +
                       platform::intToText(lock.pid) + ")";
    if (facts.holder == platform::LockHolder::OtherMachine) {
        text += " on " + (lock.host.empty() ? "another machine" : lock.host);
    }
    return text;
}

// Empty parts are left out together with their leading space, so a device that tells only its ids
// gives no more than "USB 1a2b:3c4d".
std::string usbText(const platform::UsbIdentity& usb) {
    std::string text = "USB " + usb.vendorId + ":" + usb.productId;
    // Goes through pointers to avoid copying the strings, with the maker named before the product.
    for (const std::string* part : {&usb.manufacturer, &usb.product}) {
        if (!part->empty()) {
            text += " " + *part;
        }
    }
    if (!usb.serial.empty()) {
        text += " serial " + usb.serial;
    }
    return text;
}

// What stands behind the port, in words: the link, the by-id name, the USB device.
std::string behindText(const ListedPort& port) {
    std::vector<std::string> parts;
    if (port.link) {
        parts.push_back("link " + port.path);
    }
    if (!port.facts.stableName.empty()) {
        parts.push_back(port.facts.stableName);
    }
    if (port.facts.usb) {
        parts.push_back(usbText(*port.facts.usb));
    }
    std::string text;
    for (const std::string& part : parts) {
        // The separator goes in front of each part but the first, so no comma trails.
        text += (text.empty() ? "" : ", ") + part;
    }
    return text.empty() ? "-" : text;
}

// Why the port cannot be opened now, as the open itself would refuse it; empty when it can.
std::string openProblem(const ListedPort& port) {
    // The order matters: without a device there is nothing to judge access to, and a lack of
    // access is reported ahead of a lock. The table, its notes and the JSON all read an empty
    // result as "may open".
    const platform::PortFacts& facts = port.facts;
    if (facts.device.empty()) {
        return port.path + ": leads to no device";
    }
    if (!facts.accessProblem.empty()) {
        return facts.accessProblem;
    }
    return platform::inUse(facts)
               ? platform::heldLockReason(facts.device, *facts.lock, facts.holder)
               : std::string();
}

void printTable(const std::vector<ListedPort>& ports, std::FILE* out) {
    // The header is a row like the others, so its words count towards the column widths too.
    std::vector<std::vector<std::string>> rows{
        {"PORT", "DEVICE", "IN USE BY", "MAY OPEN", "BEHIND IT"}};
    for (const ListedPort& port : ports) {
        // Where no device was found, the cell shows the path with the reason in brackets instead.
        rows.push_back({port.number ? platform::intToText(*port.number) : "-",
                        port.facts.device.empty() ? port.path + " (" + port.facts.missing + ")"
                                                  : port.facts.device,
                        holderText(port.facts), openProblem(port).empty() ? "yes" : "no",
                        behindText(port)});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                // Pads to the widest cell plus a gap of two: "3" under "PORT" gets 4 - 1 + 2 = 5
                // spaces, if no cell there is wider. The last column is not padded, which keeps
                // blanks off the line ends.
                line += std::string(widths[column] - row[column].size() + 2, ' ');
            }
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
    // The reasons a port may not be opened, each once, with the way in where there is one.
    std::vector<std::string> notes;
    for (const ListedPort& port : ports) {
        std::string note = openProblem(port);
        // A lock left by a program that has ended does not keep the port from being opened. The
        // row says "yes", and the note explains the file that is still there.
        if (note.empty() && port.facts.lock && !platform::inUse(port.facts)) {
            note = port.facts.device + ": the lock file " + port.facts.lockPath + " of pid " +
                   platform::intToText(port.facts.lock->pid) + ", which has ended, is left behind";
        }
        // Two numbers can lead to the same device and then give the same note, which is printed
        // once.
        if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
        }
    }
    if (!notes.empty()) {
        std::fputs("\n", out);
    }
    for (const std::string& note : notes) {
        std::fprintf(out, "%s\n", note.c_str());
    }
}

// Turns an unknown value into null, so that a script need not treat an empty string as a special
// case. `path` skips this function and is written as a string in each entry.
std::string jsonText(const std::string& text) {
    return text.empty() ? "null" : publish::jsonString(text);
}

// Builds the whole text in memory and writes it with one call, as a single line.
void printJson(const std::vector<ListedPort>& ports, std::FILE* out) {
    std::string json = "{\"ports\":[";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const ListedPort& port = ports[i];
        const platform::PortFacts& facts = port.facts;
        // The comma goes before each entry except the first, so an empty list gives {"ports":[]}.
        json += i == 0 ? "" : ",";
        json += "{\"port\":" + (port.number ? platform::intToText(*port.number) : "null");
        json += ",\"path\":" + publish::jsonString(port.path);
        json += ",\"link\":" + std::string(port.link ? "true" : "false");
        json += ",\"device\":" + jsonText(facts.device);
        json += ",\"by_id\":" + jsonText(facts.stableName);
        json += ",\"usb\":";
        if (facts.usb) {
            json += "{\"vendor_id\":" + jsonText(facts.usb->vendorId) +
                    ",\"product_id\":" + jsonText(facts.usb->productId) +
                    ",\"manufacturer\":" + jsonText(facts.usb->manufacturer) +
                    ",\"product\":" + jsonText(facts.usb->product) +
                    ",\"serial\":" + jsonText(facts.usb->serial) + "}";
        } else {
            json += "null";
        }
        json += ",\"in_use\":";
        // Decided by inUse and not by the mere presence of a lock, so a lock left behind gives
        // null here. The lock is read only inside this branch.
        if (platform::inUse(facts)) {
            json += "{\"pid\":" + platform::intToText(facts.lock->pid) +
                    ",\"program\":" + jsonText(facts.lock->program) +
                    ",\"host\":" + jsonText(facts.lock->host) +
                    ",\"lock_file\":" + jsonText(facts.lockPath) + "}";
        } else {
            json += "null";
        }
        // Asked once for both fields, so "may_open" is true exactly when "problem" is null.
        const std::string problem = openProblem(port);
        json += ",\"may_open\":" + std::string(problem.empty() ? "true" : "false");
        json += ",\"problem\":" + jsonText(problem);
        json += "}";
    }
    json += "]}\n";
    std::fputs(json.c_str(), out);
}

}  // namespace

int runPorts(std::span<const std::string> args, std::FILE* out, std::FILE* err,
             const std::function<PortsPlaces()>& places) {
    bool json = false;
    CommandLine line("pemvora ports", std::string(kUsage) + kHelpOptions);
    line.flag("json", 0, [&json] { json = true; });
    // Returns before places() is called, so help or a usage error does not look at the system's
    // ports.
    if (const std::optional<int> status = line.parse(args, out, err)) {
        return *status;
    }
    const std::vector<ListedPort> ports = listPorts(places());
    // JSON is tested before the empty list, so that a script gets a valid object even without
    // ports, while a person gets a sentence.
    if (json) {
        printJson(ports, out);
    } else if (ports.empty()) {
        std::fputs("no serial ports: no COM<N> link and no serial port present\n", out);
    } else {
        printTable(ports, out);
    }
    std::fflush(out);
    return 0;
}

}  // namespace pemvora::tools
