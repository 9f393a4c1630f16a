// libFuzzer target for the Engine.IO / Socket.IO packet decoder: no input may crash it, and whatever it
// accepts must encode to text that it accepts again, unchanged from then on.
#include "core/network/socketio/packet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace socketio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto engine = decodeEnginePacket(text)) {
        if (engine->type == EnginePacketType::Open)
            (void)decodeHandshake(engine->data);
        if (encodeEnginePacket(engine->type, engine->data) != text)
            std::abort();
    }

    if (const auto packet = decodePacket(text)) {
        const QString once = encodePacket(*packet);
        const auto again = decodePacket(once);
        if (!again || encodePacket(*again) != once)
            std::abort();
    }
    return 0;
}
