# One static library per folder of src/, in layers.
#
# velmora_add_layers(FOLDER...) takes the folders lowest first. A folder with
# sources becomes the library velmora_<folder>, which links every library
# before it publicly and the outside libraries in VELMORA_LIBRARIES_<folder>
# privately. A folder without sources gets no library yet; adding a .cpp
# file to it is enough to make one (the globs are checked at every build).
#
# Each library compiles with an include root of its own,
# <build>/include/<folder>/, that holds links to its own folder and the
# folders before it, and nothing else: an include that points to a later
# folder does not compile. <build>/guard/<folder>/ holds a stand-in that
# stops the compile for every header of VELMORA_OWNED_HEADERS
# (HEADER=FOLDER,FOLDER...) the folder may not include, so a type of an
# outside library cannot leak through a lower folder's header either.
#
# Headers that no source of their folder includes are still compiled with
# the folder's root: one generated source per library includes them all.
#
# Sets VELMORA_LAYER_LIBRARIES to the libraries made, lowest first.
function(velmora_add_layers)
  set(seen)
  set(libraries)
  foreach(folder IN LISTS ARGN)
    list(APPEND seen ${folder})
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    set(guard ${CMAKE_BINARY_DIR}/guard/${folder})
    file(MAKE_DIRECTORY ${root})
    foreach(visible IN LISTS seen)
      if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${visible})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${visible} ${root}/${visible} SYMBOLIC)
      endif()
    endforeach()

    # The guard folder holds only files this function writes.
    file(REMOVE_RECURSE ${guard})
    file(MAKE_DIRECTORY ${guard})
    foreach(entry IN LISTS VELMORA_OWNED_HEADERS)
      string(REPLACE "=" ";" entry "${entry}")
      list(GET entry 0 header)
      list(GET entry 1 owners)
      string(REPLACE "," ";" owners "${owners}")
      if(NOT folder IN_LIST owners)
        string(REPLACE ";" "/, " owner_text "${owners}")
        file(WRITE ${guard}/${header}
             "#error \"<${header}> belongs to ${owner_text}/: ${folder}/ reaches it through their interfaces\"\n")
      endif()
    endforeach()

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    set(check "// Made by the build: every header of ${folder}/ compiled in ${folder}/'s own context.\n")
    foreach(header IN LISTS headers)
      string(APPEND check "#include \"${header}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/header-check/${folder}.cpp CONTENT "${check}" @ONLY)

    set(library velmora_${folder})
    add_library(${library} STATIC ${sources} ${CMAKE_BINARY_DIR}/header-check/${folder}.cpp)
    target_include_directories(${library} PRIVATE ${root} ${guard})
    target_link_libraries(${library} PUBLIC ${libraries} PRIVATE ${VELMORA_LIBRARIES_${folder}})
    list(APPEND libraries ${library})
  endforeach()
  set(VELMORA_LAYER_LIBRARIES ${libraries} PARENT_SCOPE)
endfunction()
