// Story-screen commands (OnCommand codes of the story screen and its
// manager) and the messages the story screen sends its children.
#pragma once

#include "adv/MessageFrame.h"
#include "adv/MessageStringLayer.h"

namespace velmora {

inline constexpr int ADVCMD_BGM_FADEOUT = 0x1000;
inline constexpr int ADVCMD_BACKLOG_UP2 = 0x1008;  // the second backlog-up button
inline constexpr int ADVCMD_BACKLOG_DOWN = 0x1009;
inline constexpr int ADVCMD_BUTTON_LAST = 0x100B;  // end of the message-window button range
inline constexpr int ADVCMD_SHOW_WINDOW = 0x10FE;
inline constexpr int ADVCMD_MOVIE_END = 0x1800;
inline constexpr int ADVCMD_SKIP_TO_CHOICE = 0x2001;
inline constexpr int ADVCMD_TITLE = 0x200F;
inline constexpr int ADVCMD_BACKLOG_POS = 0x3000;
inline constexpr int ADVCMD_DEACTIVATE = 0x10000;
inline constexpr int ADVCMD_ACTIVATE = 0x10002;

// Messages of the story screen's own (besides those in AdvMessage.h).
inline constexpr int ADVMSG_SET_VOLUME = 0x40;
inline constexpr int ADVMSG_CHOICE_SELECTED = 0x41;
inline constexpr int ADVMSG_HIDE_WINDOW = 0x10011;
inline constexpr int ADVMSG_ADVANCE = 0x10027;
inline constexpr int ADVMSG_RESET = 0x10052;

// Messages to children: disable / enable (frame, name plate), the name
// plate's colour, the choices' close command.
inline constexpr int kChildMsgDisable = 0x20;
inline constexpr int kChildMsgEnable = 0x21;
inline constexpr int kNamePlateMsgColour = 0x800;
inline constexpr int kChoicesCmdClose = 0x20;

// Stage messages: clear, magnification, position, and the two reset steps.
inline constexpr int kStageMsgClear = 0x100000;
inline constexpr int kStageMsgMagnification = 0x100001;
inline constexpr int kStageMsgPosition = 0x100002;
inline constexpr int kStageMsgReset1 = 0x100;
inline constexpr int kStageMsgReset2 = 0x101;

// Messages to the backlog screen (child 9).
inline constexpr int kLogMsgShow = 0x10;      // a1 = top index
inline constexpr int kLogMsgCount = 0x11;     // a1 = entry count
inline constexpr int kLogMsgDown = 0x12;      // one step down
inline constexpr int kLogMsgUp = 0x13;        // one step up
inline constexpr int kLogMsgQueryTop = 0x14;  // returns the top, 0x7FFF when it has no scroll bar

// The movie screen's message that starts a movie: a1 = the screen to
// return to, a2 = the movie's path.
inline constexpr int kMovieMsgStart = 0x20000;

}  // namespace velmora
