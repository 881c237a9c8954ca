#pragma once

#include <memory>

// The program's implementations of the interfaces through which the lower layers reach the
// program (core/base/Installed.h): the settings' services, the core's application links, the
// pan-mode links, the serial port's crash marker, the map profiles' default symbols, their
// painter and what they ask of the draw thread, the pictures of commands, keys and waypoint
// styles, the flight computer's view for the go-to target, the event sounds with the task's
// and the airspace warnings' sounds and legs, the flight-state reset's FAI area, and the
// messages of the waypoint containers and the XML documents. Installed for the lifetime of the
// object, before the first settings object is made; what was installed before comes back
// afterwards. Made once by the program's main (after the Qt application), and by tests that
// start the application.
class CProgramServices {
public:
    CProgramServices();
    ~CProgramServices();
    CProgramServices(const CProgramServices&) = delete;
    CProgramServices& operator=(const CProgramServices&) = delete;

private:
    struct Installations;
    std::unique_ptr<Installations> m_installed;
};
