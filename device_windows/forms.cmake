# The device-window forms and the widgets they use (tab widget with horizontal
# titles, number fields, status-bar builders; the settings form uses the
# number fields too). Included from this folder's CMakeLists.txt.
set(CALVETRA_FORMS_DIR ${CMAKE_CURRENT_LIST_DIR}/../file_UI)

add_library(calvetra_device_forms STATIC
  ${CALVETRA_FORMS_DIR}/Display_RVA_V1_1.ui
  ${CALVETRA_FORMS_DIR}/Display_RVB_V1_1.ui
  ${CALVETRA_FORMS_DIR}/Display_RVC_V1_0.ui
  ${CALVETRA_FORMS_DIR}/Simulador_RVA.ui
  ${CALVETRA_FORMS_DIR}/Simulador_RVB.ui
  ${CMAKE_CURRENT_LIST_DIR}/device_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/tabwidget.cpp ${CMAKE_CURRENT_LIST_DIR}/tabwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/Caixa_Numerica.cpp ${CMAKE_CURRENT_LIST_DIR}/Caixa_Numerica.h
  ${CMAKE_CURRENT_LIST_DIR}/Label_divers_RV.cpp ${CMAKE_CURRENT_LIST_DIR}/Label_divers_RV.h
)
set_target_properties(calvetra_device_forms PROPERTIES
  AUTOMOC ON
  AUTOUIC ON
  AUTOUIC_SEARCH_PATHS ${CALVETRA_FORMS_DIR})
# ui_Display_*.h are generated here (device_forms.h includes them, which is
# what makes AUTOUIC run on them) and included by the windows' code.
target_include_directories(calvetra_device_forms PUBLIC
  ${CMAKE_CURRENT_BINARY_DIR}/calvetra_device_forms_autogen/include
  ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(calvetra_device_forms PUBLIC calvetra_common Qt5::Widgets)
