# The application's own texts. The code carries the Arabic text of each message as its source text (tr(),
# QCoreApplication::translate); each area keeps its catalogues in translations/ as quorvane_<area>_<language>.ts
# (Qt Linguist's format), and the build compiles them with lrelease into data/translations beside the executable.
#
# An area declares its catalogue where its sources are listed, naming the folders the catalogue covers (its own
# folder when none are named):
#
#     quorvane_add_catalogue(students)                        # features/students/CMakeLists.txt
#     quorvane_add_catalogue(core ${CMAKE_CURRENT_SOURCE_DIR}) # core/CMakeLists.txt
#
# `update_translations` runs lupdate over every catalogue's folders (new texts come in unfinished, texts gone
# from the code go out); tst_translations fails while a text in the code has no finished English translation.

find_program(QUORVANE_LUPDATE lupdate PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin
             NO_DEFAULT_PATH REQUIRED)
find_program(QUORVANE_LRELEASE lrelease PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin
             NO_DEFAULT_PATH REQUIRED)

set(QUORVANE_TRANSLATIONS_SOURCE_DIR ${PROJECT_SOURCE_DIR}/translations)
set(QUORVANE_TRANSLATIONS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/data/translations)
# The options every lupdate run shares: no line numbers (a catalogue changes only when texts do, so parallel
# work merges cleanly), Arabic sources, English the language every area has.
set(QUORVANE_LUPDATE_OPTIONS -silent -locations none -no-ui-lines -source-language ar -I ${PROJECT_SOURCE_DIR})

add_custom_target(update_translations)
# Everything that shows texts finds the compiled catalogues in place.
add_custom_target(app_translations)

function(quorvane_add_catalogue area)
    set(folders ${ARGN})
    if(NOT folders)
        set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set(english ${QUORVANE_TRANSLATIONS_SOURCE_DIR}/quorvane_${area}_en.ts)
    if(NOT EXISTS ${english})
        message(FATAL_ERROR "The area '${area}' has no English catalogue: create ${english} with\n"
                "  ${QUORVANE_LUPDATE} ${QUORVANE_LUPDATE_OPTIONS} -target-language en ${folders} -ts ${english}\n"
                "then translate it (README, \"Texts and translations\").")
    endif()
    set_property(GLOBAL APPEND PROPERTY QUORVANE_CATALOGUE_AREAS ${area})
    set_property(GLOBAL PROPERTY QUORVANE_CATALOGUE_FOLDERS_${area} ${folders})

    # Every language the area has a catalogue of.
    file(GLOB catalogues CONFIGURE_DEPENDS ${QUORVANE_TRANSLATIONS_SOURCE_DIR}/quorvane_${area}_*.ts)
    set(outputs "")
    foreach(catalogue ${catalogues})
        get_filename_component(name ${catalogue} NAME_WE)
        string(REGEX REPLACE "^quorvane_${area}_" "" language ${name})
        set(qm ${QUORVANE_TRANSLATIONS_OUTPUT_DIR}/${name}.qm)
        add_custom_command(OUTPUT ${qm}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVANE_TRANSLATIONS_OUTPUT_DIR}
            COMMAND ${QUORVANE_LRELEASE} -silent -nounfinished -removeidentical ${catalogue} -qm ${qm}
            DEPENDS ${catalogue}
            VERBATIM)
        list(APPEND outputs ${qm})
        add_custom_target(update_translations_${name}
            COMMAND ${QUORVANE_LUPDATE} ${QUORVANE_LUPDATE_OPTIONS} -no-obsolete -target-language ${language}
                    ${folders} -ts ${catalogue}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            COMMENT "lupdate ${name}"
            VERBATIM)
        add_dependencies(update_translations update_translations_${name})
    endforeach()
    add_custom_target(translations_${area} DEPENDS ${outputs})
    add_dependencies(app_translations translations_${area})
endfunction()
