# Sourced by the test scripts: the environment every test run shares.
#
# No session bus: without an address the D-Bus library "autolaunches" one,
# forking from a threaded test, and under AddressSanitizer that child can hang
# on an allocator lock held at the fork. Nothing the tests check needs a bus.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/quillo-tests-have-no-session-bus"
