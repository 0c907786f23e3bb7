"""Modbus ASCII frames built by pymodbus, for comparing with ours.

Usage: pymodbus_ascii.py '<json list of cases>'
Prints one line per case: the frame as hex digits. A case is an object with "kind" and
"unit", and the fields its kind needs:
  read_holding, read_input: address, count
  write_multiple: address, values        write_single: address, value
  read_holding_response, read_input_response: values
  write_multiple_response: address, count
  write_single_response: address, value
  exception: function, code
Exits 3 when pymodbus cannot be imported.
"""
import json
import sys

try:
    from pymodbus.factory import ClientDecoder
    from pymodbus.framer.ascii_framer import ModbusAsciiFramer
    from pymodbus.pdu import ExceptionResponse
    from pymodbus.register_read_message import (ReadHoldingRegistersRequest,
                                                ReadHoldingRegistersResponse,
                                                ReadInputRegistersRequest,
                                                ReadInputRegistersResponse)
    from pymodbus.register_write_message import (WriteMultipleRegistersRequest,
                                                 WriteMultipleRegistersResponse,
                                                 WriteSingleRegisterRequest,
                                                 WriteSingleRegisterResponse)
except ImportError as e:
    print("pymodbus missing:", e, file=sys.stderr)
    sys.exit(3)


def message(c):
    k, u = c["kind"], c["unit"]
    if k == "read_holding":
        return ReadHoldingRegistersRequest(c["address"], c["count"], unit=u)
    if k == "read_input":
        return ReadInputRegistersRequest(c["address"], c["count"], unit=u)
    if k == "write_multiple":
        return WriteMultipleRegistersRequest(c["address"], c["values"], unit=u)
    if k == "write_single":
        return WriteSingleRegisterRequest(c["address"], c["value"], unit=u)
    if k == "read_holding_response":
        return ReadHoldingRegistersResponse(c["values"], unit=u)
    if k == "read_input_response":
        return ReadInputRegistersResponse(c["values"], unit=u)
    if k == "write_multiple_response":
        return WriteMultipleRegistersResponse(c["address"], c["count"], unit=u)
    if k == "write_single_response":
        return WriteSingleRegisterResponse(c["address"], c["value"], unit=u)
    if k == "exception":
        return ExceptionResponse(c["function"], c["code"], unit=u)
    raise ValueError(k)


framer = ModbusAsciiFramer(ClientDecoder())
for case in json.loads(sys.argv[1]):
    print(framer.buildPacket(message(case)).hex())
