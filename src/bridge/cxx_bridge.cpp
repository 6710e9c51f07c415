// The C++ exception bridge: the only code of the tool that is linked against the shared MinGW
// runtime. It is loaded only into a process where a server has loaded that runtime already, so
// its imports bind to the server's own copy.

#include "bridge/cxx_bridge.h"

#include <exception>

extern "C" int CallCatchingCppExceptions(const ServerCall* call, long* status,
                                         BridgeMessageReceiver receive, void* context) {
    try {
        *status = MakeServerCall(*call);
        // The x87 unit raises a pending fault only at its next instruction; take it while the
        // tool's guard still stands, so it is charged to the server.
        asm volatile("fwait");
        return 0;
    } catch (const std::exception& exception) {
        receive(context, exception.what());
    } catch (...) {
        receive(context, nullptr);
    }
    return 1;
}
