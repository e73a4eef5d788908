# Installs the locked npm packages once into a folder that every build folder of the checkout reads
# from. Run as `cmake -DSOURCE_DIR=<project> -DNPM=<npm> -DNPM_DIR=<folder> -P npm-install.cmake`.
# Two builds may run it at once: the second waits for the first and then finds the install done.
# It installs again only when package.json or package-lock.json differ from the ones installed.
cmake_minimum_required(VERSION 3.21)

file(MAKE_DIRECTORY ${NPM_DIR})
file(LOCK ${NPM_DIR}/install.lock GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE locked)
if(NOT locked STREQUAL "0")
    message(FATAL_ERROR "npm install in ${NPM_DIR}: no lock on install.lock (${locked})")
endif()

set(current TRUE)
foreach(name package.json package-lock.json)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${name} ${NPM_DIR}/${name}
                    RESULT_VARIABLE differ OUTPUT_QUIET ERROR_QUIET)
    if(NOT differ EQUAL 0)
        set(current FALSE)
    endif()
endforeach()
if(current AND EXISTS ${NPM_DIR}/installed.stamp)
    return()
endif()

# The stamp goes first, so that an install stopped halfway is never taken for a finished one.
file(REMOVE ${NPM_DIR}/installed.stamp)
file(COPY ${SOURCE_DIR}/package.json ${SOURCE_DIR}/package-lock.json DESTINATION ${NPM_DIR})
execute_process(
    COMMAND ${NPM} ci --prefix ${NPM_DIR} --prefer-offline --ignore-scripts --no-audit --no-fund --loglevel=error
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${NPM_DIR}/package-lock.json)
    message(FATAL_ERROR "npm ci in ${NPM_DIR} failed (${failed})")
endif()
file(TOUCH ${NPM_DIR}/installed.stamp)
