#pragma once

#include <mosquitto.h>

#include <string>

namespace pemvora::platform::mqtt {

// The functions of libmosquitto that the publisher calls. The library is opened when the first
// publisher is made, not linked: the window and the logger start without it and the TLS
// libraries it brings (OpenSSL: about 0.6 MiB of memory and 19 000 relocations), which only a
// run that publishes uses.
struct MosquittoLibrary {
    decltype(&::mosquitto_lib_init) libInit;
    decltype(&::mosquitto_new) create;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_threaded_set) threadedSet;
    decltype(&::mosquitto_int_option) intOption;
    decltype(&::mosquitto_connect_callback_set) connectCallbackSet;
    decltype(&::mosquitto_disconnect_v5_callback_set) disconnectV5CallbackSet;
    decltype(&::mosquitto_log_callback_set) logCallbackSet;
    decltype(&::mosquitto_publish_callback_set) publishCallbackSet;
    decltype(&::mosquitto_will_set) willSet;
    decltype(&::mosquitto_username_pw_set) usernamePwSet;
    decltype(&::mosquitto_tls_set) tlsSet;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_connect_async) connectAsync;
    decltype(&::mosquitto_reconnect_async) reconnectAsync;
    decltype(&::mosquitto_loop) loop;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_connack_string) connackString;
    decltype(&::mosquitto_reason_string) reasonString;
};

// The shared object opened: the run-time name of the libmosquitto the build was made against.
inline constexpr const char* kMosquittoLibraryName = "libmosquitto.so.1";

// libmosquitto, opened and started (mosquitto_lib_init) by the first call; null when it cannot
// be opened or lacks a function, `problem` then saying why. Safe to call from any thread.
const MosquittoLibrary* mosquittoLibrary(std::string& problem);

}  // namespace pemvora::platform::mqtt
