# Run by ctest once the tests that googletest found are known: the longest of them (most of their
# time spent waiting on real clocks: a session's limits, a door's time left) are started first,
# so that a run does not end on them alone. The figures are their seconds in a run; a clone
# without a record of earlier runs starts in this order too. ctest reads this file before the
# tests that add_test makes, so those (the browsers, the synthesiser's fidelity) take their COST
# where they are made; a name it does not know it passes over.
set(long_tests
    "WebServerTest.IdleAndSessionLimitsEndTheirSessionsWithAWord" 61
    "SocketDoor.TheTimeLeftEndsTheDoorAMinuteEarly" 60
    "SaveHook.AHookThatRunsOnIsEndedAtItsLimit" 31
    "WebServerTest.HostileFramesEndOnlyTheirOwnSession" 19)
while(long_tests)
  list(POP_FRONT long_tests name seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endwhile()
