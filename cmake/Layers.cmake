# The program's layers, from the bottom: sim (the simulation core), app (console, files, sampling, ranges), view
# (the window) and main (the program's top). Each library exports only its own folder of headers, through a folder
# of the build tree that holds nothing but a link to it, and links the layers below it; so an include that reaches
# up a layer, or sideways into a layer not linked, fails the build.
#
#   kinovex_layer(TARGET FOLDER)    FOLDER is the name under src/, and the prefix of the includes ("sim/model.h")
function(kinovex_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
