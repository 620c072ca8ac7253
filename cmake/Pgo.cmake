# Profile-guided optimisation of what is shipped, with GCC.
#   QV_PGO=ON        this build first builds qvlinks and qvunhex instrumented, in a build of its
#                    own (pgo/train), runs them on inputs made there from fixed seeds
#                    (scripts/pgo-train), then compiles every library and program of links/ and
#                    unhex/ against the counts that run left in pgo/profile.
#   QV_PGO=generate  the instrumented stage itself, which ON configures; not for use by hand.
# The suite links the same optimised libraries, so a test run checks the code that ships.
set(QV_PGO OFF CACHE STRING "Profile-guided optimisation of qvlinks and qvunhex: OFF, ON, or generate")
set_property(CACHE QV_PGO PROPERTY STRINGS OFF ON generate)
set(QV_PGO_PROFILE_DIR "${PROJECT_BINARY_DIR}/pgo/profile" CACHE PATH "Where the training run writes its counts")
mark_as_advanced(QV_PGO_PROFILE_DIR)

if(NOT QV_PGO)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 11)
  message(FATAL_ERROR "QV_PGO needs GCC 11 or later (its -fprofile-prefix-path lets two build folders share one "
                      "profile); configure with -DQV_PGO=OFF for ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endif()
if(QV_SANITIZE)
  message(FATAL_ERROR "QV_PGO and QV_SANITIZE do not go together: a sanitized run trains the checks, not the code")
endif()

# Every library and program under links/ and unhex/: what the two programs are made of.
function(qv_pgo_shipped_targets dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qv_pgo_shipped_targets("${sub}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
qv_pgo_shipped_targets("${PROJECT_SOURCE_DIR}/links" qv_pgo_targets)
qv_pgo_shipped_targets("${PROJECT_SOURCE_DIR}/unhex" qv_pgo_unhex_targets)
list(APPEND qv_pgo_targets ${qv_pgo_unhex_targets})

# GCC names each object's counts after the object's absolute path; cut at the build folder,
# the names are the same in the instrumented build and in this one.
set(qv_pgo_prefix "-fprofile-prefix-path=${PROJECT_BINARY_DIR}")

if(QV_PGO STREQUAL "generate")
  foreach(target IN LISTS qv_pgo_targets)
    target_compile_options(${target} PRIVATE "-fprofile-generate=${QV_PGO_PROFILE_DIR}" "${qv_pgo_prefix}")
  endforeach()
  target_link_options(qvlinks PRIVATE "-fprofile-generate=${QV_PGO_PROFILE_DIR}")
  target_link_options(qvunhex PRIVATE "-fprofile-generate=${QV_PGO_PROFILE_DIR}")
  # The training pages come from the bench's generator, built here so that training needs
  # nothing beyond the compilers of this build.
  enable_language(C)
  add_executable(qvpgo_gen "${PROJECT_SOURCE_DIR}/bench/gen.c")
  return()
endif()

include(ExternalProject)
set(qv_pgo_dir "${PROJECT_BINARY_DIR}/pgo")
set(qv_pgo_train "${qv_pgo_dir}/train")
string(TOUPPER "${CMAKE_BUILD_TYPE}" qv_pgo_config)
# The instrumented build must compile the same code the same way, or its counts fit no object.
ExternalProject_Add(qvpgo_instrumented
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${qv_pgo_train}"
  PREFIX "${qv_pgo_dir}"
  CMAKE_CACHE_ARGS
    "-DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}"
    "-DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}"
    "-DCMAKE_CXX_FLAGS_${qv_pgo_config}:STRING=${CMAKE_CXX_FLAGS_${qv_pgo_config}}"
    "-DCMAKE_EXE_LINKER_FLAGS:STRING=${CMAKE_EXE_LINKER_FLAGS}"
    "-DQV_PGO:STRING=generate"
    "-DQV_PGO_PROFILE_DIR:PATH=${QV_PGO_PROFILE_DIR}"
    "-DQV_BUILD_TESTS:BOOL=OFF"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${qv_pgo_train}/links/qvlinks" "${qv_pgo_train}/unhex/qvunhex" "${qv_pgo_train}/qvpgo_gen")

# Trained again only when an instrumented program or the training changed.
set(qv_pgo_stamp "${qv_pgo_dir}/profile.stamp")
add_custom_command(
  OUTPUT "${qv_pgo_stamp}"
  COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/pgo-train" "${qv_pgo_train}" "${QV_PGO_PROFILE_DIR}" "${qv_pgo_dir}/inputs"
  COMMAND "${CMAKE_COMMAND}" -E touch "${qv_pgo_stamp}"
  DEPENDS qvpgo_instrumented "${qv_pgo_train}/links/qvlinks" "${qv_pgo_train}/unhex/qvunhex"
          "${qv_pgo_train}/qvpgo_gen" "${PROJECT_SOURCE_DIR}/scripts/pgo-train"
  COMMENT "Training qvlinks and qvunhex for profile-guided optimisation"
  VERBATIM)
add_custom_target(qvpgo_profile DEPENDS "${qv_pgo_stamp}")

# Code that the training never ran keeps its usual optimisation, rather than being made small.
# What only the suite calls (skipComment, the plain byte runs) is linked into no program and
# has no counts; scripts/pgo-train checks instead that both programs' objects have theirs.
foreach(target IN LISTS qv_pgo_targets)
  target_compile_options(${target} PRIVATE "-fprofile-use=${QV_PGO_PROFILE_DIR}" -fprofile-partial-training
                                           "${qv_pgo_prefix}" -Wno-missing-profile)
  add_dependencies(${target} qvpgo_profile)
  # A new profile compiles every object again, also those whose source did not change.
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${source_dir}/" REGEX "^[^/]")
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${qv_pgo_stamp}")
endforeach()
