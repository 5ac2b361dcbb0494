#include "host/keyboard-win32.h"

#include <atomic>
#include <windows.h>

#include "host/console_device-win32.h"

namespace topscan::host {

namespace {

std::atomic<KeyEventFlags*> hookFlags{nullptr};
// Set by the hook with every event it records, so that a wait for a key also ends when a request
// comes in.
HANDLE keyEventSignal = nullptr;

BOOL WINAPI keyHook(DWORD event)
{
    KeyEventFlags* flags = hookFlags.load();
    if (flags == nullptr)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The break key ends a pause rather than the run.
        if (flags->paused.load() != 0)
            flags->pauseRequest = 1;
        else
            flags->breakRequest = 1;
        flags->eventPending = 1;
        ::SetEvent(keyEventSignal);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        flags->endRequest = 1;
        flags->eventPending = 1;
        ::SetEvent(keyEventSignal);
        // Windows ends the process as soon as this handler returns; waiting here lets the run
        // close its files in order meanwhile (Windows allows a few seconds for that).
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

HANDLE consoleInput()
{
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    return isConsoleHandle(input) ? input : nullptr;
}

bool isModifierOrLock(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_INSERT:
        return true;
    default:
        return false;
    }
}

enum class WaitResult { key, keyEvent };

// Waits until a key is pressed on the console (the press is consumed) or the hook records an
// event. Shifts, locks and key releases pass unnoticed, as they gave DOS no character.
WaitResult waitForKeyPress(HANDLE input)
{
    for (;;) {
        HANDLE waitFor[2] = {keyEventSignal, input};
        const DWORD woken = ::WaitForMultipleObjects(input != nullptr ? 2 : 1, waitFor, FALSE, INFINITE);
        if (woken != WAIT_OBJECT_0 + 1)
            return WaitResult::keyEvent;
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!::ReadConsoleInputW(input, &record, 1, &count) || count == 0)
            return WaitResult::keyEvent;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown
            && !isModifierOrLock(record.Event.KeyEvent.wVirtualKeyCode))
            return WaitResult::key;
    }
}

}  // namespace

Win32Keyboard::Win32Keyboard()
{
    if (keyEventSignal == nullptr)
        keyEventSignal = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Win32Keyboard::~Win32Keyboard()
{
    giveBack();
}

void Win32Keyboard::takeOver(KeyEventFlags& flags)
{
    hookFlags.store(&flags);
    if (!installed_)
        installed_ = ::SetConsoleCtrlHandler(keyHook, TRUE) != 0;
}

void Win32Keyboard::giveBack()
{
    if (!installed_)
        return;
    ::SetConsoleCtrlHandler(keyHook, FALSE);
    installed_ = false;
}

bool Win32Keyboard::waitForKeyWhilePaused()
{
    ::ResetEvent(keyEventSignal);
    KeyEventFlags* flags = hookFlags.load();
    if (flags != nullptr && flags->eventPending.load() != 0)
        return false;
    return waitForKeyPress(consoleInput()) == WaitResult::key;
}

void Win32Keyboard::discardTypeAhead()
{
    if (HANDLE input = consoleInput())
        ::FlushConsoleInputBuffer(input);
}

bool Win32Keyboard::promptCanBeAnswered()
{
    return consoleInput() != nullptr;
}

void Win32Keyboard::readOneKey()
{
    HANDLE input = consoleInput();
    if (input == nullptr)
        return;
    DWORD found = 0;
    ::GetConsoleMode(input, &found);
    // Ctrl+C answers the prompt like any other key: the console hands it over as a key press.
    ::SetConsoleMode(input, found & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    ::FlushConsoleInputBuffer(input);
    ::ResetEvent(keyEventSignal);
    waitForKeyPress(input);
    ::SetConsoleMode(input, found);
}

}  // namespace topscan::host
