# Run as a test: fails when FILE is larger than LIMIT bytes, and prints its size either way, so
# a change that links in something large (printf's floating point, a whole GUID library) shows.
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes, limit ${LIMIT}")
if(size GREATER LIMIT)
    message(FATAL_ERROR "the program is ${size} bytes, over its limit of ${LIMIT}")
endif()
