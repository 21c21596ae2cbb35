// The receive side of an upload: the loader answers with single bytes (0x06 started,
// 0x05 ready for the next packet, 0x15 send the last packet again).
#pragma once

#include <string>

#include "base/bytes.h"
#include "link/exchange_flags.h"

namespace ostra::link {

inline constexpr std::uint8_t kWakeUp = 0x17;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kEnq = 0x05;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kPacketStart = 0x02;
inline constexpr std::uint8_t kPacketEnd = 0x03;
inline constexpr std::uint8_t kDownloadEnd = 0x18;

// The handshake scan of the database transfers: 0x06 sets started; after that, while
// ready is clear, 0x05 sets ready and 0x15 sets resend. Nothing is examined once
// cancel is set; 0x05 and 0x15 before 0x06 are ignored.
void scan_handshake(ExchangeFlags& flags, ByteSpan bytes);

// The upload window's handler: the same scan, only while its worker is sending.
void scan_upload_window(ExchangeFlags& flags, ByteSpan bytes);

// What the upload log shows of a received block: the handshake and flow-control bytes
// (0x00, 0x04-0x07, 0x11, 0x13, 0x15, 0x17, 0x91, 0x99) become spaces.
std::string upload_log_text(ByteSpan bytes);

}  // namespace ostra::link
