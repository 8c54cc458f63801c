#include "acquisition/texts.h"

namespace sorvanta::text {

std::string data_file_output_error(int failure) {
    return "Data file output error.  " + std::to_string(failure);
}

std::string unable_to_open_data_file(int failure) {
    return "Unable to open data file1.  " + std::to_string(failure);
}

std::string port_setup_error(std::int16_t com_port, int failure) {
    return "Error : <COM" + std::to_string(com_port) + "> " + std::to_string(failure);
}

std::string no_com_number(std::string_view device, int failure) {
    return "Unable to give " + std::string(device) + " a COM number.  " + std::to_string(failure);
}

std::string port_event_caption(std::int16_t com_port, std::string_view event) {
    return "Com" + std::to_string(com_port) + " : " + std::string(event);
}

}  // namespace sorvanta::text
