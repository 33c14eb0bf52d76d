# The layer order of src/, lowest first: a subsystem may use its own layer and the ones below it;
# subsystems joined by "|" sit beside each other and may not use one another.
set(HS_LAYERS "platform model parsing crawl|render app|results|seo|tools")

# hs_layer_check(): registers the LayerOrder test. It fails when a logic library (hs_<name>, not
# hs_<name>_ui) reaches Qt6::Widgets through its link libraries, or when a file under src/ includes
# a header of a higher or neighbouring layer, a logic file a ui/ header, or a logic file a widgets
# header. The link graph is written here, at configure time, for the test to read.
function(hs_layer_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(logic GLOBAL PROPERTY HS_LOGIC_LIBRARIES)
  get_property(ui GLOBAL PROPERTY HS_UI_LIBRARIES)
  set(graph "${PROJECT_BINARY_DIR}/layer-links.txt")
  _hs_write_link_graph("${graph}" ${logic} ${ui})
  set(widgets Qt6::Widgets)
  get_target_property(aliased ${widgets} ALIASED_TARGET)
  if(aliased)
    set(widgets ${aliased})
  endif()
  get_target_property(widgets_include ${widgets} INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER widgets_include INCLUDE REGEX "/QtWidgets$")
  add_test(NAME LayerOrder
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
                   --src ${PROJECT_SOURCE_DIR}/src --layers "${HS_LAYERS}"
                   --links ${graph} --logic "${logic}" --widgets-target ${widgets}
                   --widgets-include "${widgets_include}")
endfunction()

# One line per target reachable from the given ones: "target<TAB>dependency;dependency...". Link items
# wrapped in generator expressions ($<LINK_ONLY:Qt6::Core>) count by the target names inside them.
function(_hs_write_link_graph out)
  set(queue ${ARGN})
  set(seen "")
  set(lines "")
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST seen OR NOT TARGET ${target})
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    set(deps "")
    foreach(property ${properties})
      get_target_property(items ${target} ${property})
      if(NOT items)
        continue()
      endif()
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" names "${items}")
      foreach(name ${names})
        if(TARGET ${name} AND NOT name IN_LIST deps)
          get_target_property(aliased ${name} ALIASED_TARGET)
          if(aliased)
            set(name ${aliased})
          endif()
          list(APPEND deps ${name})
          list(APPEND queue ${name})
        endif()
      endforeach()
    endforeach()
    list(JOIN deps ";" joined)
    string(APPEND lines "${target}\t${joined}\n")
  endwhile()
  file(WRITE "${out}" "${lines}")
endfunction()
