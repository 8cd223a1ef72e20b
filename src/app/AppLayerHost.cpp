/*
 * Passes the layer framework's cursor, key and message-box requests on to the input module and the
 * main window. A null text or caption becomes an empty string before the Shift-JIS to UTF-8
 * conversion.
 */
#include "app/AppLayerHost.h"

#include "input/Input.h"
#include "platform/TextEncoding.h"

namespace velmora {

void CAppLayerHost::SetCursorPos(int logicalX, int logicalY) { SetLogicalCursorPos(logicalX, logicalY); }

bool CAppLayerHost::IsKeyHeld(int virtualKey) const { return IsKeyDown(virtualKey); }

void CAppLayerHost::ShowSystemMessage(const char* text, const char* caption) {
  wnd_.Window().ShowMessageBox(platform::SjisToUtf8(text ? text : ""), platform::SjisToUtf8(caption ? caption : ""),
                               platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Information, true);
}

}  // namespace velmora
