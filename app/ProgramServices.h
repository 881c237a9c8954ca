#pragma once

#include <memory>

// The program's implementations of the interfaces through which the lower layers reach the
// program (core/base/Installed.h): the settings' services, the core's application links, the
// pan-mode links, the serial port's crash marker, the map profiles' default symbols and their
// painter, the waypoint-style images, the flight computer's view for the go-to target and the
// event sounds. Installed
// for the lifetime of the object, before the first settings object is made; what was installed
// before comes back afterwards. Made once by the program's main, and by tests that start the
// application.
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
