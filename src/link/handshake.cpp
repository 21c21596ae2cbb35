/*
 * Scans received bytes for the loader's handshake answers, setting flags for the upload worker,
 * and filters received blocks for the upload log.
 */
#include "link/handshake.h"

namespace ostra::link {

void scan_handshake(ExchangeFlags& flags, ByteSpan bytes) {
  bool changed = false;
  for (std::uint8_t b : bytes) {
    if (flags.cancel) break;
    if (!flags.started) {
      if (b != kAck) continue;
      flags.started = true;
      changed = true;
    }
    // While ready is still set, a 0x05 or 0x15 is ignored until the worker clears ready for the
    // next packet.
    if (flags.ready) continue;
    if (b == kEnq) {
      flags.ready = true;
      changed = true;
    } else if (b == kNak) {
      flags.resend = true;
      changed = true;
    }
  }
  if (changed) flags.notify();
}

void scan_upload_window(ExchangeFlags& flags, ByteSpan bytes) {
  if (flags.sending) scan_handshake(flags, bytes);
}

std::string upload_log_text(ByteSpan bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    switch (b) {
      case 0x00:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x11:
      case 0x13:
      case 0x15:
      case 0x17:
      case 0x91:
      case 0x99:
        text.push_back(' ');
        break;
      default:
        // Every other byte passes unchanged, so the text keeps the block's length.
        text.push_back(static_cast<char>(b));
    }
  }
  return text;
}

}  // namespace ostra::link
