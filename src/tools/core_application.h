#pragma once

#include <QCoreApplication>
#include <memory>

namespace pemvora::tools {

// A Qt core application for a command that runs Qt's event loop or its serial port, or null
// when the process has one already (a test's). Keep it for as long as Qt is used.
[[nodiscard]] std::unique_ptr<QCoreApplication> coreApplicationUnlessRunning();

}  // namespace pemvora::tools
