# cmake -DIN=file -DOUT=file.gz -P gzip-file.cmake
# Compresses a file as Debian wants its manual pages and changelogs: the
# most compression, and no name or time in the header, so that every build
# gives the same bytes.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}.tmp"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
