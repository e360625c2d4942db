// Support library: version record, output forwarding and the line builder.
