/*
 * Loads the mosquitto client library at run time and hands out a table of its functions. The first
 * call of mosquittoLibrary() opens the library, looks up each function by name and initialises it;
 * later calls reuse that outcome. Callers get either a complete table or null with the reason,
 * never a table with gaps.
 */
#include "platform/mqtt/mosquitto_library.h"

#include <dlfcn.h>

#include <optional>

namespace pemvora::platform::mqtt {
namespace {

// Finds `name` in `handle` as a function of the type of `function`; notes the first one missing.
template <typename Function>
void find(void* handle, const char* name, Function& function, std::string& missing) {
    // POSIX makes the object pointer dlsym returns convertible to a function pointer.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    // Later misses do not overwrite the first, so the message names a single function.
    if (function == nullptr && missing.empty()) {
        missing = name;
    }
}

// Either the library is set or the problem says why it is not.
struct Opened {
    std::optional<MosquittoLibrary> library;
    std::string problem;
};

Opened open() {
    Opened opened;
    // Never closed: the library's own threads and clients may outlive any owner here.
    void* handle = dlopen(kMosquittoLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once into a variable, because dlerror clears the error it reports and a second call
        // would return null.
        const char* reason = dlerror();
        opened.problem = std::string("cannot load ") + kMosquittoLibraryName + ": " +
                         (reason != nullptr ? reason : "unknown reason");
        return opened;
    }
    MosquittoLibrary lib{};
    std::string missing;
    find(handle, "mosquitto_lib_init", lib.libInit, missing);
    find(handle, "mosquitto_new", lib.create, missing);
    find(handle, "mosquitto_destroy", lib.destroy, missing);
    find(handle, "mosquitto_threaded_set", lib.threadedSet, missing);
    find(handle, "mosquitto_int_option", lib.intOption, missing);
    find(handle, "mosquitto_connect_callback_set", lib.connectCallbackSet, missing);
    find(handle, "mosquitto_disconnect_v5_callback_set", lib.disconnectV5CallbackSet, missing);
    find(handle, "mosquitto_log_callback_set", lib.logCallbackSet, missing);
    find(handle, "mosquitto_publish_callback_set", lib.publishCallbackSet, missing);
    find(handle, "mosquitto_will_set", lib.willSet, missing);
    find(handle, "mosquitto_username_pw_set", lib.usernamePwSet, missing);
    find(handle, "mosquitto_tls_set", lib.tlsSet, missing);
    find(handle, "mosquitto_publish", lib.publish, missing);
    find(handle, "mosquitto_connect_async", lib.connectAsync, missing);
    find(handle, "mosquitto_reconnect_async", lib.reconnectAsync, missing);
    find(handle, "mosquitto_loop", lib.loop, missing);
    find(handle, "mosquitto_disconnect", lib.disconnect, missing);
    find(handle, "mosquitto_strerror", lib.strerror, missing);
    find(handle, "mosquitto_connack_string", lib.connackString, missing);
    find(handle, "mosquitto_reason_string", lib.reasonString, missing);
    // Checked before the first call through the table, so that no null function pointer is called.
    if (!missing.empty()) {
        opened.problem = std::string(kMosquittoLibraryName) + " lacks " + missing;
        return opened;
    }
    // The library requires its initialisation before its other functions are used.
    lib.libInit();
    opened.library = lib;
    return opened;
}

}  // namespace

const MosquittoLibrary* mosquittoLibrary(std::string& problem) {
    // A static local is initialised once, even when several threads arrive together. A failure is
    // kept as well: the load is not tried again, and each later call reports the same problem.
    static const Opened opened = open();
    if (!opened.library) {
        problem = opened.problem;
        return nullptr;
    }
    // Points into the static object, so the caller must not delete it.
    return &*opened.library;
}

}  // namespace pemvora::platform::mqtt
