# Stages the files of one archive in a folder, in one process (a cmake -E per
# file cost more than the packing):
#   cmake -DSTAGE=<folder> -DLIST=<list file> -P QnStage.cmake
# Each line of the list is "file <source>=<path below the folder>" or
# "folder <source folder>" (copied below the folder under its own name).
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(STRINGS ${LIST} lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^file ([^=]+)=(.+)$")
    get_filename_component(dir ${STAGE}/${CMAKE_MATCH_2} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${CMAKE_MATCH_1} ${STAGE}/${CMAKE_MATCH_2})
  elseif(line MATCHES "^folder (.+)$")
    file(COPY ${CMAKE_MATCH_1} DESTINATION ${STAGE})
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${LIST}: cannot read \"${line}\"")
  endif()
endforeach()
